-- Small helpers shared by the scripts.
Util = {}

function Util.Log(text)
    print(text)
end
