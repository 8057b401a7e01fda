-- table.serialize and table.unserialize: the Lua text of a table that the
-- save store keeps, and the table read back from it. The text comes from the
-- save file, so it is read as data: table.serialize's own text, and that of
-- older saves, is parsed, never run; any other text runs with no globals, no
-- string methods, budgets of instructions and memory that grow with the
-- text's length, and about a second of processor time. Every name both
-- use is taken when the file loads, so a scene's global of the same name
-- ("math", "string", "type") changes neither.

local type, tostring, tonumber, pairs, ipairs, error, pcall = type, tostring, tonumber, pairs, ipairs, error, pcall
local byte, char, find, format, gsub, sub = string.byte, string.char, string.find, string.format, string.gsub, string.sub
local concat, sort = table.concat, table.sort
local min, max, floor, huge = math.min, math.max, math.floor, math.huge

-- A string literal of the bytes of text. Every control byte is written as a
-- decimal escape, so the text never holds one: the save file ends a table's
-- text at byte 5.
local function quoted(text)
  return '"' .. gsub(text, '[%c"\\]', function(letter)
    if letter == '"' or letter == "\\" then return "\\" .. letter end
    return format("\\%03d", byte(letter))
  end) .. '"'
end

-- The text of a number, which reads back as the same double: integers as
-- they are, others with 17 significant digits, and the infinities and NaN as
-- the divisions that make them.
local function numberText(value)
  if value % 1 == 0 and value > -2 ^ 53 and value < 2 ^ 53 and (value ~= 0 or 1 / value > 0) then
    return format("%d", value)
  end
  if value ~= value then return "(0/0)" end
  if value == huge then return "(1/0)" end
  if value == -huge then return "(-1/0)" end
  return format("%.17g", value)
end

-- The text of a string, number or boolean.
local function scalarText(value, kind)
  if kind == "number" then return numberText(value) end
  if kind == "string" then return quoted(value) end
  return value and "true" or "false"
end

-- The kinds of value the text holds, and those of the keys it cannot hold,
-- in the order they are noted.
local holdable = {boolean = true, number = true, string = true, table = true}
local unholdableKeyKinds = {"function", "table", "thread", "userdata"}

-- How many of the things a text leaves out are named; the others are only
-- counted, so that each costs no more than its count.
local namedLeftOut = 10

local function falseFirst(a, b)
  return not a and b
end

-- The text goes in pieces: constant texts, the table's own strings, and a
-- text made only for a number that is not a small integer, so that writing a
-- table makes next to no strings, and no tables unless it has keys to sort
-- (in a large heap every one made costs the collector's time). Each few thousand pieces are joined into
-- a block as they come, so no list of a million pieces stays alive.
local piecesPerBlock = 4096

-- The texts of the small integers, and the pieces that open the entries of
-- such keys: the keys of lists and records take them again and again.
local smallIntegers, firstKeys, laterKeys = {}, {}, {}
for i = 1, 1023 do
  smallIntegers[i] = format("%d", i)
  firstKeys[i] = "[" .. i .. "]="
  laterKeys[i] = ",[" .. i .. "]="
end

-- The blocks joined into one text, each let go from the list as soon as it
-- is joined. table.concat copies a long text many times over as it grows,
-- and every copy is garbage for the collector; one concatenation of many
-- strings copies each byte once. So the blocks are joined sixteen at a time,
-- then those joins, until one is left.
local function joined(list)
  local count = #list
  while count > 1 do
    local joins = {}
    for pad = count + 1, count + 15 do list[pad] = "" end
    for i = 1, count, 16 do
      joins[#joins + 1] = list[i] .. list[i + 1] .. list[i + 2] .. list[i + 3] .. list[i + 4] .. list[i + 5]
        .. list[i + 6] .. list[i + 7] .. list[i + 8] .. list[i + 9] .. list[i + 10] .. list[i + 11]
        .. list[i + 12] .. list[i + 13] .. list[i + 14] .. list[i + 15]
      for done = i, i + 15 do list[done] = nil end
    end
    list, count = joins, #joins
  end
  return list[1]
end

-- The text of the table and the list of what it left out. What the writer
-- holds lives in the closures made here for this table alone: the pieces,
-- open (which marks the tables around the one being written) and
-- pathKeys[1] to pathKeys[depth] (the keys that lead to it, from which a
-- path is made only when a note or an error needs one).
local function writeText(top)
  local block, pieceCount, blocks = {"{"}, 1, {}
  local open, pathKeys, depth, leftOut = {}, {}, 0, {count = 0}

  -- Joins the pieces so far into one block of text.
  local function flush()
    blocks[#blocks + 1] = concat(block, "", 1, pieceCount)
    pieceCount = 0
  end

  -- Puts the pieces of a string behind block[at] and returns the index of
  -- the last one: the string itself between quotes, or its literal when a
  -- byte needs an escape.
  local function putString(at, text)
    if find(text, '[%c"\\]') then
      block[at + 1] = quoted(text)
      return at + 1
    end
    block[at + 1], block[at + 2], block[at + 3] = '"', text, '"'
    return at + 3
  end

  -- Where a value sits inside the table being written: the first count keys
  -- of the path, then key when one is given, as in ["bag"][2].
  local function pathTo(count, key)
    local steps = {}
    for step = 1, count do
      steps[step] = "[" .. scalarText(pathKeys[step], type(pathKeys[step])) .. "]"
    end
    if key ~= nil then steps[count + 1] = "[" .. scalarText(key, type(key)) .. "]" end
    return concat(steps)
  end

  -- Notes count things alike that the text leaves out. While fewer than
  -- namedLeftOut are noted, each is named by what naming gives for kind and
  -- key; past that they are only counted.
  local function leaveOut(count, naming, kind, key)
    local noted = leftOut.count
    leftOut.count = noted + count
    if noted >= namedLeftOut then return end
    local name = naming(kind, key)
    for i = noted + 1, min(noted + count, namedLeftOut) do leftOut[i] = name end
  end

  local function valueNamed(kind, key)
    return "the " .. kind .. " at " .. pathTo(depth, key)
  end

  local function keyNamed(kind)
    return "a " .. kind .. " key" .. (depth == 0 and "" or " in " .. pathTo(depth))
  end

  local writeTable

  -- Puts the entry "[key]=value" of the table, with a comma before it unless
  -- it is the first, and answers true; a value the text cannot hold is
  -- noted in leftOut instead, and the answer is false.
  local function writeEntry(value, key, keyKind, first)
    -- The pieces count only once the value is known to be written.
    local at = pieceCount + 1
    local opening = keyKind == "number" and (first and firstKeys or laterKeys)[key]
    if opening then
      block[at] = opening
    else
      block[at] = first and "[" or ",["
      if keyKind == "number" then
        at = at + 1
        block[at] = numberText(key)
      elseif keyKind == "string" then
        at = putString(at, key)
      else
        at = at + 1
        block[at] = key and "true" or "false"
      end
      at = at + 1
      block[at] = "]="
    end
    local field = value[key]
    local fieldKind = type(field)
    if fieldKind == "string" then
      at = putString(at, field)
    elseif fieldKind == "number" then
      at = at + 1
      block[at] = smallIntegers[field] or numberText(field)
    elseif fieldKind == "boolean" then
      at = at + 1
      block[at] = field and "true" or "false"
    elseif fieldKind == "table" then
      -- A table is marked open only once a table inside it is written, so
      -- the many that hold none cost no mark.
      open[value] = true
      block[at + 1] = "{"
      pieceCount = at + 1
      depth = depth + 1
      pathKeys[depth] = key
      writeTable(field)
      depth = depth - 1
      return true
    else
      leaveOut(1, valueNamed, fieldKind, key)
      return false
    end
    pieceCount = at
    if at >= piecesPerBlock then flush() end
    return true
  end

  -- Puts the entries of the table and its closing brace (its opening one
  -- goes with its key). Keys go in one order: booleans (false first), then
  -- numbers, then strings, each ascending. A key or value the text cannot
  -- hold is left out and noted in leftOut, the keys before the entries and
  -- by kind; a table met again inside itself raises.
  function writeTable(value)
    if open[value] then error("the table holds itself at " .. pathTo(depth), 0) end
    -- The keys 1 to #value, when all of them are there, need no sorting:
    -- they go in order among the other numbers. Most come first and in order
    -- from pairs, and are only counted. A list of the other keys of a kind
    -- is made only for a table that has one.
    local length, inOrder, inSequence = #value, 1, 0
    local booleans, numbers, strings, unholdableKeys
    for key in pairs(value) do
      if key == inOrder and key <= length then
        inOrder = inOrder + 1
      else
        local keyKind = type(key)
        if keyKind == "number" then
          if key >= 1 and key <= length and key % 1 == 0 then
            inSequence = inSequence + 1
          elseif numbers == nil then
            numbers = {key}
          else
            numbers[#numbers + 1] = key
          end
        elseif keyKind == "string" then
          if strings == nil then strings = {key} else strings[#strings + 1] = key end
        elseif keyKind == "boolean" then
          if booleans == nil then booleans = {key} else booleans[#booleans + 1] = key end
        else
          unholdableKeys = unholdableKeys or {}
          unholdableKeys[keyKind] = (unholdableKeys[keyKind] or 0) + 1
        end
      end
    end
    if unholdableKeys ~= nil then
      for _, kind in ipairs(unholdableKeyKinds) do
        if unholdableKeys[kind] then leaveOut(unholdableKeys[kind], keyNamed, kind) end
      end
    end
    if inSequence + inOrder - 1 < length then
      numbers = numbers or {}
      for i = 1, length do
        if value[i] ~= nil then numbers[#numbers + 1] = i end
      end
      length = 0
    end
    local first = true
    if booleans ~= nil then
      sort(booleans, falseFirst)
      for i = 1, #booleans do
        if writeEntry(value, booleans[i], "boolean", first) then first = false end
      end
    end
    local nextInSequence = 1
    if numbers ~= nil then
      sort(numbers)
      for i = 1, #numbers do
        local key = numbers[i]
        while nextInSequence <= length and nextInSequence < key do
          if writeEntry(value, nextInSequence, "number", first) then first = false end
          nextInSequence = nextInSequence + 1
        end
        if writeEntry(value, key, "number", first) then first = false end
      end
    end
    for i = nextInSequence, length do
      if writeEntry(value, i, "number", first) then first = false end
    end
    if strings ~= nil then
      sort(strings)
      for i = 1, #strings do
        if writeEntry(value, strings[i], "string", first) then first = false end
      end
    end
    pieceCount = pieceCount + 1
    block[pieceCount] = "}"
    if pieceCount >= piecesPerBlock then flush() end
    if open[value] then open[value] = nil end
  end

  writeTable(top)
  flush()
  return joined(blocks), leftOut
end

-- Lua text that rebuilds a table of numbers, strings, booleans and tables,
-- the same text for the same table, and what was left out (nil when nothing
-- was): a list that names the first ten left out in writing order, sorted
-- ("a function key", "a table key in [\"bag\"]", "the function at
-- [\"bag\"][2]"), and whose field count says how many were left out in all.
-- nil and why for a table that holds itself or a value the text cannot hold.
function table.serialize(value)
  local kind = type(value)
  if kind ~= "table" then
    if holdable[kind] then return scalarText(value, kind) end
    return nil, "a " .. kind .. " cannot be written"
  end
  local written, text, leftOut = pcall(writeText, value)
  if not written then return nil, tostring(text) end
  if leftOut.count == 0 then return text end
  sort(leftOut)
  return text, leftOut
end

local OPEN, CLOSE, BRACKET, CLOSE_BRACKET, COMMA, QUOTE = byte('{}[],"', 1, 6)
local LINE_FEED, CARRIAGE_RETURN, EQUALS = byte("\n\r=", 1, 3)

local escapes = {a = "\a", b = "\b", f = "\f", n = "\n", r = "\r", t = "\t", v = "\v"}

-- What the escapes of a literal stand for, by the text behind the backslash
-- as "\\(.[\n\r]?%d?%d?)" takes it: the serializer's escapes are looked up,
-- any other is worked out. A backslash before a line end keeps one line
-- feed, "\r\n" and "\n\r" being one line end (these are kept once worked
-- out, as a text may hold one for each of its lines). One Lua refuses (a
-- code above 255, a line end behind an escape of another kind or behind the
-- same line end) sets badEscape and stays as it is.
local badEscape = false
local function refusedEscape()
  badEscape = true
  return false
end
local escapeValues = setmetatable({['"'] = '"', ["\\"] = "\\"}, {
  __index = function(values, escape)
    local first, second = byte(escape, 1, 2)
    if first == LINE_FEED or first == CARRIAGE_RETURN then
      local rest = 2
      if second == LINE_FEED or second == CARRIAGE_RETURN then
        if second == first then return refusedEscape() end
        rest = 3
      end
      local value = "\n" .. sub(escape, rest)
      values[escape] = value
      return value
    end
    if second == LINE_FEED or second == CARRIAGE_RETURN then return refusedEscape() end
    if find(escape, "^%d") then
      local code = tonumber(escape)
      if code > 255 then return refusedEscape() end
      return char(code)
    end
    local letter = sub(escape, 1, 1)
    return (escapes[letter] or letter) .. sub(escape, 2)
  end,
})
for code = 0, 255 do escapeValues[format("%03d", code)] = char(code) end

-- The text with every escape (a backslash and the byte after it) made two
-- backslashes: its quotes are those that open and close literals, so a
-- literal's end is found in one search however many escapes it holds. The
-- text itself when it holds no backslash.
local function escapesMasked(text)
  if not find(text, "\\", 1, true) then return text end
  return (gsub(text, "\\.", "\\\\"))
end

-- Whether the literal holds a line end that no backslash comes before, which
-- ends it short as Lua's lexer has it: a line end first in it, behind a byte
-- that is neither a backslash nor a line end, or third of three in a row (an
-- escape takes two at most). One behind the backslash of an escaped
-- backslash or quote is refused as its escape is decoded.
local function endsShort(literal)
  if not find(literal, "\n", 1, true) and not find(literal, "\r", 1, true) then return false end
  return find(literal, "^[\n\r]") ~= nil or find(literal, "[^\\\n\r][\n\r]") ~= nil
    or find(literal, "[\n\r][\n\r][\n\r]") ~= nil
end

-- The string literal whose opening quote is at at, and where it ends. Its
-- escapes are decoded by gsub over the literal, in C, so the time and memory
-- it takes grow with its length alone, whatever escapes it holds. Where each
-- line end follows the backslash that escapes it (no line end is left where
-- the escapes are masked), as older saves wrote them, the line ends are
-- decoded first, by plain replacing.
local function stringAt(text, masked, at)
  local _, last, plain = find(text, '^"([^"\\\n\r]*)"', at)
  if last ~= nil then return plain, last + 1 end
  local close = find(masked, '"', at + 1, true)
  if close == nil then return nil end
  local literal = sub(text, at + 1, close - 1)
  local escape = "\\(.%d?%d?)"
  if find(literal, "\n", 1, true) or find(literal, "\r", 1, true) then
    local maskedLiteral = sub(masked, at + 1, close - 1)
    if not find(maskedLiteral, "\n", 1, true) and not find(maskedLiteral, "\r", 1, true) then
      literal = gsub(literal, "\\\n", "\n")
      if find(literal, "\r", 1, true) then literal = gsub(literal, "\\\r", "\n") end
    elseif endsShort(literal) then
      return nil
    else
      escape = "\\(.[\n\r]?%d?%d?)"
    end
  end
  badEscape = false
  local decoded = gsub(literal, escape, escapeValues)
  if badEscape then return nil end
  return decoded, close + 1
end

local words = {["true"] = true, ["false"] = false, ["(0/0)"] = 0 / 0, ["(1/0)"] = 1 / 0, ["(-1/0)"] = -1 / 0}

-- A number, boolean or nil as the text writes it; ok is false for any other
-- word.
local function plainValue(word)
  local value = tonumber(word)
  if value ~= nil then return value, true end
  value = words[word]
  if value ~= nil then return value, true end
  return nil, word == "nil"
end

-- Stands for a value that is a table, which opens where valueAt says.
local nested = {}

-- The value written at at and where it ends (nested for a table, which
-- opens there); nothing when none is there.
local function valueAt(text, masked, at)
  local c = byte(text, at)
  if c == OPEN then return nested, at + 1 end
  if c == QUOTE then return stringAt(text, masked, at) end
  local _, last, word = find(text, '^([^,{}"]+)', at)
  if last == nil then return nil end
  local value, ok = plainValue(word)
  if not ok then return nil end
  return value, last + 1
end

-- The entry "[key]=value" at at: its key, its value and where it ends;
-- nothing when none is there. A key and a value that are neither strings
-- nor tables are matched at once.
local function entryAt(text, masked, at)
  local _, last, keyText, valueText = find(text, '^%[([^%]"]*)%]=([^,{}"]*)', at)
  if last ~= nil then
    local key, ok = plainValue(keyText)
    if not ok then return nil end
    if valueText == "" then return key, valueAt(text, masked, last + 1) end
    local value
    value, ok = plainValue(valueText)
    if not ok then return nil end
    return key, value, last + 1
  end
  if byte(text, at) ~= BRACKET or byte(text, at + 1) ~= QUOTE then return nil end
  local key, keyEnd = stringAt(text, masked, at + 1)
  if keyEnd == nil or byte(text, keyEnd) ~= CLOSE_BRACKET or byte(text, keyEnd + 1) ~= EQUALS then return nil end
  return key, valueAt(text, masked, keyEnd + 2)
end

-- An entry whose key cannot be a key (nil or NaN, as texts of older saves
-- hold for keys they could not write) or whose value is nil is left out.
local function setEntry(target, key, value)
  if key ~= nil and key == key then target[key] = value end
end

-- Reads the text table.serialize writes: "{" entries "}", each entry
-- "[" key "]=" value, separated by ",". Built without recursion and without
-- compiling anything, so its time and memory grow linearly with the text and
-- there is no bound on the entries (a compiled chunk holds at most 262,143
-- constants). nil for a text of any other shape.
local function readSerialized(text)
  if byte(text, 1) ~= OPEN then return nil end
  local masked = escapesMasked(text)
  local open, keys, depth = {{}}, {}, 1
  local at, afterValue, justOpened = 2, false, true
  while true do
    local c = byte(text, at)
    if c == CLOSE and (afterValue or justOpened) then
      local done = open[depth]
      open[depth] = nil
      depth = depth - 1
      at = at + 1
      if depth == 0 then
        if at <= #text then return nil end
        return done
      end
      setEntry(open[depth], keys[depth], done)
      afterValue, justOpened = true, false
    elseif afterValue then
      if c ~= COMMA then return nil end
      at, afterValue = at + 1, false
    else
      local key, value, after = entryAt(text, masked, at)
      if after == nil then return nil end
      at = after
      if value == nested then
        keys[depth] = key
        depth = depth + 1
        open[depth] = {}
        justOpened = true
      else
        setEntry(open[depth], key, value)
        afterValue, justOpened = true, false
      end
    end
  end
end

local loadstring, setfenv = loadstring, setfenv
local create, resume, sethook = coroutine.create, coroutine.resume, debug.sethook
local clock, collect = os.clock, collectgarbage
local memoryInKilobytes = function() return collect("count") end
local stringMeta = getmetatable("")

-- A table constructor of n bytes runs fewer than n instructions and makes
-- fewer than 40 n bytes of tables (the most a byte: small tables in a list,
-- "{{}}," five bytes for some 160); a text gets four instructions and 64
-- bytes a byte over what a short one gets. It runs for about a second of
-- processor time, 2 s at the very most, whatever its instructions do, so
-- that no text freezes the game for long: the hook that checks its budgets
-- stands in for the engine's, which would end the whole call that reads it.
local baseInstructions = 200000
local instructionsPerByte = 4
local baseMemoryInKilobytes = 16384
local memoryBytesPerByte = 64
local longestRunInSeconds = 1
-- One instruction may take as long as the strings it reads are long. The
-- dearest a byte is s < s on a string of NUL bytes, which calls strcoll once
-- a byte: 5 to 5.6 ns a byte on a release build of Debian's Lua 5.1 (an
-- ordinary string 0.07 ns; a for loop turning three long strings to
-- numbers, the dearest of the others, 2 ns). It is counted as 10 ns, room
-- for a slower or busier processor. The hook looks at the clock whenever the
-- instructions since its last look there may have taken a tenth of a second
-- at that cost, or are a thousand, and refuses the text at a look when the
-- instructions up to its next look, reading the longest string the text may
-- hold, could take it past 1.5 s. Half a second is left of the 2 s a text
-- may take for what the hook does not count: a join copying as much as the
-- memory budget, a step of the collector, the hook itself.
local secondsPerByteRead = 10e-9
local secondsBetweenClockLooks = 0.1
local instructionsPerLook = 1000
local longestRunWithNextInSeconds = 1.5

-- What begins a string literal: a quote or a long bracket ("[[", "[=[").
local literalOpenings = {'"', "'", "[[", "[="}

-- The longest string the text's literals may give: what is left of the text
-- from where the first of them may begin (a literal's string is no longer
-- than the literal), nothing in a text that has none. Names give the text no
-- string it can read: it has no pairs or next.
local function longestLiteral(text)
  local first = #text + 1
  for _, opening in ipairs(literalOpenings) do
    local at = find(text, opening, 1, true)
    if at ~= nil and at < first then first = at end
  end
  return #text + 1 - first
end

-- The chunk of a save text in another shape: a table constructor, or the
-- "return {...}" the engine stores; nil and why for precompiled code or text
-- that does not compile.
local function compile(text)
  if byte(text, 1) == 27 then return nil, "precompiled code" end
  local chunk, problem = loadstring("return " .. text, "=save table")
  if chunk ~= nil then return chunk end
  local whole, wholeProblem = loadstring(text, "=save table")
  if whole ~= nil then return whole end
  if find(text, "^%s*return") then return nil, wholeProblem end
  return nil, problem
end

-- Runs a save text of another shape with no globals and within its budgets:
-- the heap grows by no more than the memory budget while it runs, what it
-- gives back included. A text that joins no strings holds none longer than
-- its literals give, so it is looked at so often that its instructions
-- between two looks take a tenth of a second at most, each reading the
-- longest. A text that joins strings ("..") makes them as long as the heap
-- can hold, a join of n strings one n times as long: it is looked at after
-- every instruction, which may read a string as long as all the text holds
-- (the heap's growth since it began; a collection of the scripts' garbage
-- while it runs hides as much).
local function run(text)
  local chunk, problem = compile(text)
  if chunk == nil then return nil, problem end
  setfenv(chunk, {})
  local reader = create(chunk)
  local start = memoryInKilobytes()
  local memoryBudgetInKilobytes = baseMemoryInKilobytes + memoryBytesPerByte * #text / 1024
  local instructionBudget = baseInstructions + instructionsPerByte * #text
  local started = clock()
  -- The hook outlives the reader in the debug library's table of hooks, so
  -- it holds neither the reader nor the text.
  local literals, joinsStrings = longestLiteral(text), find(text, "..", 1, true) ~= nil
  local interval = joinsStrings and 1
    or max(1, min(instructionsPerLook, floor(secondsBetweenClockLooks / (secondsPerByteRead * literals))))
  -- The instructions before the first look read only its literals.
  local steps, sinceClockLook, secondsSinceClockLook = 0, 0, interval * secondsPerByteRead * literals
  sethook(reader, function()
    steps = steps + interval
    if steps > instructionBudget then error("save table runs too long", 0) end
    local heap = memoryInKilobytes()
    if heap - start > memoryBudgetInKilobytes then error("save table is too large", 0) end
    -- The most the instructions up to the next look may take.
    local longest = joinsStrings and max(literals, (heap - start) * 1024) or literals
    local upToNextLook = interval * secondsPerByteRead * longest
    sinceClockLook = sinceClockLook + interval
    if sinceClockLook >= instructionsPerLook or secondsSinceClockLook + upToNextLook > secondsBetweenClockLooks then
      local used = clock() - started
      if used > longestRunInSeconds or used + upToNextLook > longestRunWithNextInSeconds then
        error("save table runs too long", 0)
      end
      sinceClockLook, secondsSinceClockLook = 0, 0
    end
    secondsSinceClockLook = secondsSinceClockLook + upToNextLook
  end, "", interval)
  local methods = stringMeta.__index
  stringMeta.__index = nil
  local ok, value = resume(reader)
  stringMeta.__index = methods
  if not ok then return nil, tostring(value) end
  if memoryInKilobytes() - start > memoryBudgetInKilobytes then return nil, "save table is too large" end
  return value
end

local function read(text)
  local value = readSerialized(text)
  if value ~= nil then return value end
  return run(text)
end

-- The table that the text describes; nil and why for text that is not one,
-- that fails, or that runs past its budgets (the heap full included). A read
-- that fails leaves the heap as it found it: what it made is collected at
-- once, so the scripts go on with the room it took.
function table.unserialize(text)
  if type(text) ~= "string" then return nil, "the text is a " .. type(text) end
  local ran, value, problem = pcall(read, text)
  if not ran then value, problem = nil, tostring(value) end
  if type(value) ~= "table" then
    pcall(collect, "collect")
    if problem == nil then problem = "the text gives a " .. type(value) .. ", not a table" end
    return nil, problem
  end
  return value
end
