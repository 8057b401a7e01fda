-- Settings for the tolua++ generator, loaded before every package.

-- An event word (a 64-bit word of Vesk::Event) is a number to scripts with
-- conversions of its own: tolua_pusheventword, tolua_iseventword and
-- tolua_toeventword in event_manager_wrappers.h.
_basic['EventWord'] = 'eventword'
_basic_ctype.eventword = 'uint64_t'
