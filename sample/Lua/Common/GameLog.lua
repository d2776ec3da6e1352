-- The scripts' log lines go to the client's log (print is the client's information level).
GameLog = {}

function GameLog.Info(text)
    print(text)
end
