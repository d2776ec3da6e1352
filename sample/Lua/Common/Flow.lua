-- The flow's milestones in the client's log: `vela run --stop-at NAME` ends a run at a point and
-- `vela demo` times its stages by them. A step this build cannot take says why it was skipped.
Flow = {}

function Flow.Point(name)
    print("flow point: " .. name)
end

function Flow.Skip(name, why)
    print("flow skip: " .. name .. ": " .. why)
end

function Flow.Figure(name, value)
    print("flow figure: " .. name .. " " .. tostring(value))
end

-- Whether `object` (a framework handle or class table) offers `member`: a member the binding does
-- not know raises an error, so the lookup is guarded.
function Flow.Has(object, member)
    if object == nil then return false end
    local ok, value = pcall(function() return object[member] end)
    return ok and value ~= nil
end

-- Calls `done(true)` once `test()` holds, or `done(false)` after `seconds` of real time; tested
-- once a frame from the update beat. (Framework calls are made from the beat, on the main state.)
function Flow.WaitFor(test, seconds, done)
    local deadline = Flow.Now() + seconds
    local function Poll()
        local held = test()
        if not held and Flow.Now() < deadline then return end
        UpdateBeat:Remove(Poll)
        done(held and true or false)
    end
    UpdateBeat:Add(Poll)
end

-- Runs `steps` one after another: each is called with `next`, which it calls when it is done.
function Flow.Sequence(steps)
    local index = 0
    local function Next()
        index = index + 1
        if steps[index] then steps[index](Next) end
    end
    Next()
end

local socketCore = require "socket.core"

-- Seconds of wall-clock time with sub-millisecond resolution.
function Flow.Now()
    return socketCore.gettime()
end
