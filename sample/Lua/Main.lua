-- The game's first screen.
Main = {Title = "Vela sample"}

function Main.OpenLogin()
    Util.Log("opening Assets/Resources/Windows/LoginWindow")
end
