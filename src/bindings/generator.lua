-- Settings for the tolua++ generator, loaded before every package.

-- An event word (a 64-bit word of Vesk::Event) is a number to scripts with
-- conversions of its own: tolua_pusheventword, tolua_iseventword and
-- tolua_toeventword in event_manager_wrappers.h.
_basic['EventWord'] = 'eventword'
_basic_ctype.eventword = 'uint64_t'

-- Properties read and written through accessors: "tolua_property__getset T
-- name;" uses getName() and setName(value); "tolua_property__Other T name;"
-- (a capitalised type) uses getOther() and setOther(value), for several
-- script names of one value. A read-only one has no setter.
function get_property_methods_hook(ptype, name)
  if ptype == 'getset' then
    local capitalised = string.upper(string.sub(name, 1, 1)) .. string.sub(name, 2)
    return 'get' .. capitalised, 'set' .. capitalised
  end
  if string.find(ptype, '^%u') then
    return 'get' .. ptype, 'set' .. ptype
  end
end
