-- ardour7-lua reopen_session.lua DIR: opens the session and saves it again.
assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy backend")
local s = load_session(arg[1], "qv")
assert(s, "cannot open the session")
s:save_state("", false, false, false, false, false)
close_session()
-- Unbuffered: the test takes the job for done on this word, even if Ardour then hangs.
io.stderr:write("reopened\n")
