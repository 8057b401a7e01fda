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

-- A class parameter taken by reference or by value: nil (like a detached
-- object) passes its overload check, as any object test does, so it takes
-- part in the choice of overload. The chosen wrapper then refuses a null
-- there with its own "#ferror" text before converting anything, since the
-- generated call would dereference it.
local function withNullObjectsRefused(wrapper, code)
  local refusals = {}
  code = string.gsub(code,
    '%(tolua_isvaluenil%(tolua_S,(%d+),&tolua_err%) || !(tolua_is%w+)%(tolua_S,%d+,"([^"]*)",(%d),&tolua_err%)%)',
    function(index, test, type, default)
      refusals[#refusals + 1] = '  ::Vesk::ScriptApi::refuseNullObject(tolua_S,' .. index .. ',"' .. type ..
        '","#ferror in function \'' .. wrapper.lname .. '\'.");\n'
      return '!' .. test .. '(tolua_S,' .. index .. ',"' .. type .. '",' .. default .. ',&tolua_err)'
    end)
  if #refusals == 0 then return code end
  local block = table.concat(refusals)
  -- After the fetch of self when there is one, else first in the body.
  local _, selfEnd = string.find(code, ' self = [^\n]*::Vesk::ScriptApi::checkedSelf%([^\n]*\n')
  for _, opening in ipairs({'\n else\n#endif\n {\n', '\n else\n {\n'}) do
    if selfEnd == nil then _, selfEnd = string.find(code, opening, 1, true) end
  end
  if selfEnd == nil then error('no place for the null checks of ' .. wrapper.lname) end
  return string.sub(code, 1, selfEnd) .. block .. string.sub(code, selfEnd + 1)
end

-- A push into a full heap raises ("not enough memory"), a longjmp. It must
-- not skip the destructor of a C++ string alive in the wrapper (an argument,
-- a result, a temporary in the push), nor lose an object made for Lua before
-- Lua holds it. So those pushes go through script_pushes.h, which comes back
-- with the error instead; the wrapper then raises it from its end
-- ("goto tolua_raise"), after every scope is left. An object a constructor
-- made (or a copy of a value result) is pushed as the script's own: only such
-- objects may be handed to Lua's collector with tolua.takeownership.
local raise = ' goto tolua_raise;\n'
local function checkedPushesIn(wrapper)
  wrapper = string.gsub(wrapper,
    '{\n#ifdef __cplusplus\n%s*void%* tolua_obj = Mtolua_new%([^\n]*\n%s*tolua_pushusertype%(tolua_S,tolua_obj,("[^"]*")%);\n.-#endif\n%s*}\n',
    'if (!::Vesk::ScriptApi::pushCopy(tolua_S,tolua_ret,%1))' .. raise)
  wrapper = string.gsub(wrapper,
    '(Mtolua_new[^\n]*\n)%s*tolua_pushusertype%(tolua_S,%(void%*%)tolua_ret,("[^"]*")%);\n%s*tolua_register_gc%(tolua_S,lua_gettop%(tolua_S%)%);\n',
    '%1    if (!::Vesk::ScriptApi::pushNewObject(tolua_S,tolua_ret,%2,true))' .. raise)
  wrapper = string.gsub(wrapper,
    '(Mtolua_new[^\n]*\n)%s*tolua_pushusertype%(tolua_S,%(void%*%)tolua_ret,("[^"]*")%);\n',
    '%1    if (!::Vesk::ScriptApi::pushNewObject(tolua_S,tolua_ret,%2,false))' .. raise)
  wrapper = string.gsub(wrapper, 'tolua_pushcppstring%(tolua_S,%(const char%*%)(.-)%);\n',
    'if (!::Vesk::ScriptApi::pushText(tolua_S,%1))' .. raise)
  local firstString = string.find(wrapper, '\n[^\n]*std::string [%w_]+ = ')
  if firstString then
    -- A number given for a text becomes its text in place, which allocates:
    -- every such argument is turned before the first string is made.
    local turns = {}
    for index in string.gmatch(wrapper, 'tolua_to%w*string%(tolua_S,(%d+),') do
      turns[#turns + 1] = '  ::Vesk::ScriptApi::toText(tolua_S,' .. index .. ');\n'
    end
    wrapper = string.sub(wrapper, 1, firstString) .. table.concat(turns) .. string.sub(wrapper, firstString + 1)
    wrapper = string.gsub(wrapper, 'tolua_pushusertype%(tolua_S,(.-)%);\n',
      'if (!::Vesk::ScriptApi::pushObject(tolua_S,%1))' .. raise)
    wrapper = string.gsub(wrapper, 'tolua_pushstring%(tolua_S,(.-)%);\n',
      'if (!::Vesk::ScriptApi::pushText(tolua_S,%1))' .. raise)
    for _, push in ipairs({'tolua_pushusertype(', 'tolua_pushcppstring(', 'tolua_pushstring(', 'registerView(',
                           'markMadeByScript(', 'tolua_register_gc('}) do
      if string.find(wrapper, push, 1, true) then
        error('a push that may raise while a string is alive in ' .. string.match(wrapper, 'static int ([%w_]+)'))
      end
    end
  end
  if string.find(wrapper, 'goto tolua_raise;', 1, true) and not string.find(wrapper, 'tolua_raise:', 1, true) then
    wrapper = string.sub(wrapper, 1, -4) .. '\n tolua_raise:\n return lua_error(tolua_S);\n}\n'
  end
  return wrapper
end

local function withCheckedPushes(code)
  return (string.gsub(code, 'static int [%w_]+%(lua_State%* tolua_S%)\n{\n.-\n}\n', checkedPushesIn))
end

-- The text that generate(object, ...) writes, captured instead of written.
local function captured(generate, object, ...)
  local writeToFile = write
  local text = {}
  write = function(...)
    for _, piece in ipairs({...}) do text[#text + 1] = piece end
  end
  generate(object, ...)
  write = writeToFile
  return table.concat(text)
end

-- Every wrapper with an object takes it from checkedSelf (script_objects.h),
-- which tests the object's type and that it is attached before anything else
-- runs. tolua's own fetch reads argument 1 with no type test (a property's
-- accessor then reads or writes any object as one of its class), and its null
-- check follows the conversions of the other arguments, so the self error, a
-- longjmp, would skip the destructor of a std::string argument. Its check is
-- folded into the fetch, with its text; the fetch comes first. A method
-- tests against the type its overload check did; a property, read or
-- written, against the class's "const " type, which accepts plain objects too.
local function withCheckedSelf(code, property)
  return (string.gsub(code, 'static int [%w_]+%(lua_State%* tolua_S%)\n{\n.-\n}\n', function(wrapper)
    local text
    wrapper = string.gsub(wrapper, '  if %(!self%) tolua_error%(tolua_S,("invalid \'self\' [^"]*"), ?NULL%);\n',
      function(found) text = found return '' end)
    if text == nil then return wrapper end
    wrapper = string.gsub(wrapper, '#ifndef TOLUA_RELEASE\n#endif\n', '')
    local fetches
    wrapper, fetches = string.gsub(wrapper, '([^\n]-)%* self = %(([^\n]-)%*%)  tolua_tousertype%(tolua_S,1,0%);',
      function(declared, cast)
        local type = cast
        if property and not string.find(type, '^const ') then type = 'const ' .. type end
        return declared .. '* self = static_cast<' .. cast .. '*>(::Vesk::ScriptApi::checkedSelf(tolua_S,"' ..
          type .. '",' .. text .. '));'
      end)
    if fetches ~= 1 then error('no single fetch of self in ' .. string.match(wrapper, 'static int ([%w_]+)')) end
    return wrapper
  end))
end

local generateWrapper = classFunction.supcode
function classFunction:supcode(...)
  -- (a constructor calls this again for its Lua-owned form)
  local code = captured(generateWrapper, self, ...)
  code = withCheckedSelf(code, false)
  -- A reference that a method returns is a view into its object's storage.
  if string.find(code, ' self = ') then
    code = string.gsub(code, '(tolua_pushusertype%(tolua_S,%(void%*%)&tolua_ret,"[^"]*"%);)',
                       '%1\n   ::Vesk::ScriptApi::registerView(tolua_S);')
  end
  write(withCheckedPushes(withNullObjectsRefused(self, code)))
end

-- Scripts can call a collector themselves, with any argument: every
-- collector first checks that it is an object of its class (checkCollected),
-- then asks releaseForCollector (script_objects.h) whether the object is
-- Lua's to free.
local generatePreamble = classPackage.preamble
function classPackage:preamble(...)
  local outputToFile = output
  output = function(line, ...)
    local class = string.match(line, '^ ([%w_:<>, ]-)%* self = %(.-%) tolua_tousertype%(tolua_S,1,0%);$')
    if class then
      outputToFile('\t::Vesk::ScriptApi::checkCollected(tolua_S, "' .. class .. '");')
    end
    if line == '\tMtolua_delete(self);' then
      outputToFile('\tif (!::Vesk::ScriptApi::releaseForCollector(tolua_S, self)) return 0;')
    end
    outputToFile(line, ...)
  end
  generatePreamble(self, ...)
  output = outputToFile
end

-- A class-typed property: its getter hands out a view into the object's
-- storage, a field's or the reference its accessor returns. (Its setter
-- refuses a detached object in the prelude's nil test.)
local generateVariable = classVariable.supcode
function classVariable:supcode(...)
  local code = captured(generateVariable, self, ...)
  code = withCheckedSelf(code, true)
  write(withCheckedPushes((string.gsub(code, '(tolua_pushusertype%(tolua_S,%(void%*%)&self%->[%w_]+[()]*,"[^"]*"%);)',
                                       '%1\n   ::Vesk::ScriptApi::registerView(tolua_S);'))))
end
