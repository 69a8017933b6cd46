-- Opens the saved session again, exports the same two seconds, saves it
-- once more (a second save must keep what the first kept) and closes it.
local session, out, preset = os.getenv("QV_SESSION"), os.getenv("QV_EXPORTS"), os.getenv("QV_PRESET")
local name = os.getenv("QV_EXPORT_NAME")
AudioEngine:set_backend("None (Dummy)", "", "")
assert(load_session(session, "check"), "the session does not open")
local e = Session:simple_export()
e:set_folder(out .. "/" .. name)
e:set_range(0, 96000)
assert(e:set_preset(preset), "no export preset")
assert(e:run_export(), "the export failed")
assert(Session:save_state("", false, false, false, false, false) == 0, "the session is not saved")
close_session()
io.stderr:write("reopened and exported\n")
