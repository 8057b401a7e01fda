-- table.serialize and table.unserialize: the Lua text of a table that the
-- save store keeps, and the table read back from it. The text comes from the
-- save file, so it is read as data: no globals, no string methods, and
-- budgets of instructions and memory that grow with the text's length.

-- A string literal of the bytes of text. Every control byte is written as a
-- decimal escape, so the text never holds one: the save file ends a table's
-- text at byte 5.
local function quoted(text)
  return '"' .. string.gsub(text, '[%c"\\]', function(byte)
    if byte == '"' or byte == "\\" then return "\\" .. byte end
    return string.format("\\%03d", string.byte(byte))
  end) .. '"'
end

-- A number's text that reads back as the same double: 17 significant digits,
-- and the infinities and NaN as the divisions that make them.
local function number(value)
  if value ~= value then return "(0/0)" end
  if value == math.huge then return "(1/0)" end
  if value == -math.huge then return "(-1/0)" end
  return string.format("%.17g", value)
end

-- Lua text that rebuilds a table of numbers, strings, booleans and tables;
-- keys in a fixed order, so the same table gives the same text.
function table.serialize(value)
  local kind = type(value)
  if kind == "string" then return quoted(value) end
  if kind == "number" then return number(value) end
  if kind == "boolean" then return tostring(value) end
  if kind ~= "table" then return "nil" end
  local keys = {}
  for key in pairs(value) do keys[#keys + 1] = key end
  table.sort(keys, function(a, b)
    if type(a) == type(b) then return a < b end
    return type(a) < type(b)
  end)
  local parts = {}
  for _, key in ipairs(keys) do
    parts[#parts + 1] = "[" .. table.serialize(key) .. "]=" .. table.serialize(value[key])
  end
  return "{" .. table.concat(parts, ",") .. "}"
end

local loadstring, setfenv, type, error = loadstring, setfenv, type, error
local create, resume, sethook = coroutine.create, coroutine.resume, debug.sethook
local memoryInKilobytes = function() return collectgarbage("count") end
local stringMeta = getmetatable("")

-- A table constructor of n bytes runs fewer than n instructions and makes
-- fewer than 40 n bytes of tables (the most a byte: small tables in a list,
-- "{{}}," five bytes for some 160); a text gets four instructions and 64
-- bytes a byte over what a short one gets.
local baseInstructions = 200000
local instructionsPerByte = 4
local baseMemoryInKilobytes = 16384
local memoryBytesPerByte = 64

-- The chunk of a save text: a table constructor as table.serialize writes
-- it, or the "return {...}" the engine stores; nil and why for precompiled
-- code or text that does not compile.
local function compile(text)
  if text:byte(1) == 27 then return nil, "precompiled code" end
  local chunk, problem = loadstring("return " .. text, "=save table")
  if chunk ~= nil then return chunk end
  local whole, wholeProblem = loadstring(text, "=save table")
  if whole ~= nil then return whole end
  if text:find("^%s*return") then return nil, wholeProblem end
  return nil, problem
end

-- The table that the text describes; nil and why for text that is not one,
-- that fails, or that runs past its budgets.
function table.unserialize(text)
  if type(text) ~= "string" then return nil, "the text is a " .. type(text) end
  local chunk, problem = compile(text)
  if chunk == nil then return nil, problem end
  setfenv(chunk, {})
  local reader = create(chunk)
  local instructionBudget = baseInstructions + instructionsPerByte * #text
  local memoryLimit = memoryInKilobytes() + baseMemoryInKilobytes + memoryBytesPerByte * #text / 1024
  local steps = 0
  -- Checked at every instruction, so no loop or doubling string gets far.
  sethook(reader, function()
    steps = steps + 1
    if steps > instructionBudget then error("save table runs too long", 0) end
    if memoryInKilobytes() > memoryLimit then error("save table is too large", 0) end
  end, "", 1)
  local methods = stringMeta.__index
  stringMeta.__index = nil
  local ok, value = resume(reader)
  stringMeta.__index = methods
  if not ok then return nil, tostring(value) end
  if type(value) ~= "table" then return nil, "the text gives a " .. type(value) .. ", not a table" end
  return value
end
