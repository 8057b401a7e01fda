// The demo bundle's table.serialize and table.unserialize (the text of a
// table the save store keeps, and the table read back from it) over lists of
// 100,000 and 1,000,000 entries, numbers (i / 7, 17 significant digits),
// strings ("item " .. i) or records ({i, "s" .. i, i % 2 == 0}). Each
// iteration writes or reads the whole list once; the figures are the time per
// entry, which stays the same from the short list to the long one when the
// time grows linearly with the text, and the text's length. Only the list
// measured and its text are alive, so the collector's work is that of the
// list alone. Each is the best of five runs. Long texts of one value follow
// (RunLongText).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "best_of.h"
#include "drivers/platform_driver.h"
#include "platform/host/host.h"
#include "platform/host/system_host.h"
#include "services/event_manager.h"
#include "services/lua_manager.h"
#include "services/persistent_data.h"

namespace {

using Vesk::LuaManager;

constexpr const char* kScript = R"(
local list, text
function makeList(kind, count)
  list, text = nil, nil
  collectgarbage()
  list = {}
  for i = 1, count do
    if kind == "numbers" then
      list[i] = i / 7
    elseif kind == "records" then
      list[i] = {i, "s" .. i, i % 2 == 0}
    else
      list[i] = "item " .. i
    end
  end
  text = table.serialize(list)
  collectgarbage()
  return #text
end
function serialize() assert(table.serialize(list)) end
function unserialize() assert(#assert(table.unserialize(text)) == #list) end
)";

// The managers and a state holding the bundle's serializer, made once for
// the program.
class Tables {
 public:
  static Tables& get() {
    static Tables tables;
    return tables;
  }

 private:
  Tables() {
    Vesk::EventManager::initialise();
    LuaManager::initialise();
    LuaManager* lua = LuaManager::getSingleton();
    lua->setMemoryBudget(size_t{1} << 30);
    std::ifstream file(VESK_DEMO_DATA_DIR "/scenes/common/tables.lua");
    const std::string serializer{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    lua->executeString(serializer.c_str(), "tables.lua");
    lua->executeString(kScript, "bench");
  }
  ~Tables() {
    LuaManager::shutdown();
    Vesk::EventManager::shutdown();
  }
};

void Run(benchmark::State& state, const char* function, const char* kind) {
  Tables::get();
  LuaManager* lua = LuaManager::getSingleton();
  const auto entries = static_cast<int32_t>(state.range(0));
  int32_t length = 0;
  lua->callFunction("makeList", "si>i", kind, entries, &length);
  for (auto _ : state) lua->callFunction(function, "");
  state.counters["per_entry"] =
      benchmark::Counter(entries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["text_MB"] = static_cast<double>(length) / 1e6;
  state.SetLabel("per_entry: time per entry");
}

void configure(benchmark::internal::Benchmark* b) {
  b->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
  VeskBench::bestOfFive(b);
}

BENCHMARK_CAPTURE(Run, serialize_numbers, "serialize", "numbers")->Apply(configure);
BENCHMARK_CAPTURE(Run, unserialize_numbers, "unserialize", "numbers")->Apply(configure);
BENCHMARK_CAPTURE(Run, serialize_records, "serialize", "records")->Apply(configure);
BENCHMARK_CAPTURE(Run, unserialize_records, "unserialize", "records")->Apply(configure);
BENCHMARK_CAPTURE(Run, serialize_strings, "serialize", "strings")->Apply(configure);
BENCHMARK_CAPTURE(Run, unserialize_strings, "unserialize", "strings")->Apply(configure);

// Texts of one long value each: a table holding an 8 MB string of every
// byte value (an eighth of them control bytes, each written as a four-byte
// escape), written and read; a table holding an 8 MB string of "a\n" lines
// as older saves wrote it (a backslash before each line end), read; and three
// texts of another shape that table.unserialize refuses: 50 MB that never
// end (a comment, then a loop); 4 MB that build a 64 MB string and then
// compare it with itself, 64 times a pass, for ever; and 8 MB (mostly a
// comment, which raises their memory budget) that build a 240 MB string of
// NUL bytes, whose comparison costs the most a byte (Lua compares such a
// string a byte at a time), and then compare a 1 MB one 60 times and the
// long one once, for ever. text_MB is the text's length.
constexpr const char* kLongTextsScript = R"(
local binary, binaryText, loopingText
function makeBinary()
  local bytes = {}
  for i = 0, 255 do bytes[#bytes + 1] = string.char(i) end
  binary = {string.rep(table.concat(bytes), 32768)}
  binaryText = table.serialize(binary)
  return #binaryText
end
function serializeBinary() assert(table.serialize(binary) == binaryText) end
function unserializeBinary() assert(table.unserialize(binaryText)[1] == binary[1]) end
function makeLooping()
  loopingText = "--" .. string.rep("x", 50e6) .. "\nwhile true do end"
  return #loopingText
end
function unserializeLooping() assert(table.unserialize(loopingText) == nil) end
local lines, oldLinesText, comparingText
function makeOldLines()
  lines = string.rep("a\n", 4 * 2^20)
  oldLinesText = '{[1]="' .. string.rep("a\\\n", 4 * 2^20) .. '"}'
  return #oldLinesText
end
function unserializeOldLines() assert(table.unserialize(oldLinesText)[1] == lines) end
function makeComparing()
  comparingText = 'local s = "' .. string.rep("x", 4 * 2^20) .. '" for i = 1, 4 do s = s .. s end local x '
    .. "while true do " .. string.rep("x = s < s ", 64) .. "end"
  return #comparingText
end
function unserializeComparing() assert(table.unserialize(comparingText) == nil) end
local comparingNulText
function makeComparingNul()
  local nul = string.rep("\0", 2^20)
  comparingNulText = "--" .. string.rep("x", 7 * 2^20) .. '\nlocal t = "' .. nul .. '" local u = t'
    .. string.rep(" .. t", 15) .. " local s = u" .. string.rep(" .. u", 14)
    .. " local x while true do for i = 1, 60 do x = t < t end x = s < s end"
  return #comparingNulText
end
function unserializeComparingNul() assert(table.unserialize(comparingNulText) == nil) end
)";

void RunLongText(benchmark::State& state, const char* make, const char* function) {
  Tables::get();
  LuaManager* lua = LuaManager::getSingleton();
  static const bool loaded = (lua->executeString(kLongTextsScript, "bench long texts"), true);
  static_cast<void>(loaded);
  int32_t length = 0;
  lua->callFunction(make, ">i", &length);
  for (auto _ : state) lua->callFunction(function, "");
  state.counters["text_MB"] = static_cast<double>(length) / 1e6;
}

void configureLongText(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->Iterations(1);
  VeskBench::bestOfFive(b);
}

BENCHMARK_CAPTURE(RunLongText, serialize_binary_8MB, "makeBinary", "serializeBinary")->Apply(configureLongText);
BENCHMARK_CAPTURE(RunLongText, unserialize_binary_8MB, "makeBinary", "unserializeBinary")->Apply(configureLongText);
BENCHMARK_CAPTURE(RunLongText, unserialize_looping_50MB, "makeLooping", "unserializeLooping")
    ->Apply(configureLongText);
BENCHMARK_CAPTURE(RunLongText, unserialize_old_line_ends_8MB, "makeOldLines", "unserializeOldLines")
    ->Apply(configureLongText);
BENCHMARK_CAPTURE(RunLongText, unserialize_comparing_4MB, "makeComparing", "unserializeComparing")
    ->Apply(configureLongText);
BENCHMARK_CAPTURE(RunLongText, unserialize_comparing_nul_8MB, "makeComparingNul", "unserializeComparingNul")
    ->Apply(configureLongText);

// Texts of another shape that table.unserialize runs and reads, as the
// engine writes its own ("return {...}"): 100,000 strings ("item i"),
// 100,000 records ({i, "s i", true}), and 100,000 strings holding ".."
// ("item ..i"), which the reader takes for a text that joins strings; each
// alone and beside what the scripts hold (the argument, in 1 MB strings).
constexpr const char* kOtherShapesScript = R"(
local otherText, otherCount, held
function makeOtherShape(kind, count, heldMegabytes)
  otherText, held = nil, nil
  collectgarbage()
  local entries = {}
  for i = 1, count do
    if kind == "records" then
      entries[i] = "{" .. i .. ",\"s " .. i .. "\"," .. tostring(i % 2 == 0) .. "}"
    elseif kind == "joining" then
      entries[i] = "\"item .." .. i .. "\""
    else
      entries[i] = "\"item " .. i .. "\""
    end
  end
  otherText, otherCount = "return {" .. table.concat(entries, ",") .. "}", count
  held = {}
  for i = 1, heldMegabytes do held[i] = i .. string.rep("x", 2^20) end
  collectgarbage()
  return #otherText
end
function unserializeOtherShape() assert(#assert(table.unserialize(otherText)) == otherCount) end
)";

void RunOtherShape(benchmark::State& state, const char* kind) {
  Tables::get();
  LuaManager* lua = LuaManager::getSingleton();
  static const bool loaded = (lua->executeString(kOtherShapesScript, "bench other shapes"), true);
  static_cast<void>(loaded);
  const auto heldMegabytes = static_cast<int32_t>(state.range(0));
  int32_t length = 0;
  lua->callFunction("makeOtherShape", "sii>i", kind, 100000, heldMegabytes, &length);
  for (auto _ : state) lua->callFunction("unserializeOtherShape", "");
  lua->callFunction("makeOtherShape", "sii>i", kind, 0, 0, nullptr);
  state.counters["text_MB"] = static_cast<double>(length) / 1e6;
  state.SetLabel("argument: MB the scripts hold");
}

void configureOtherShape(benchmark::internal::Benchmark* b) {
  b->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);
  VeskBench::bestOfFive(b);
}

BENCHMARK_CAPTURE(RunOtherShape, unserialize_other_shape_strings, "strings")->Apply(configureOtherShape);
BENCHMARK_CAPTURE(RunOtherShape, unserialize_other_shape_records, "records")->Apply(configureOtherShape);
BENCHMARK_CAPTURE(RunOtherShape, unserialize_other_shape_joining, "joining")->Apply(configureOtherShape);

// One sync of the save store holding three lists of 3,000,000 references to
// one empty table under three keys: the time the sync holds the scene switch,
// which one call budget (10 s) bounds in all, whatever the tables take. The
// warnings name the lists that were not stored. The store's proxy, the
// bundle's serializer and the call budget on the machine's clock are those of
// the game.
class Sync {
 public:
  static Sync& get() {
    static Sync sync;
    return sync;
  }

  void holdThreeLists() {
    LuaManager::getSingleton()->executeString(R"(
      local empty = {}
      for _, key in ipairs({"first", "second", "third"}) do
        local list = {}
        for i = 1, 3000000 do list[i] = empty end
        persistence.cave[key] = list
      end
      collectgarbage())",
                                                "bench sync");
  }

 private:
  Sync() {
    Tables::get();
    Vesk::DriverPlatform::initialise();
    Vesk::PersistentData::initialise();
    Vesk::PersistentData* store = Vesk::PersistentData::getSingleton();
    store->setSceneSource([] { return true; });
    store->setScene("cave");
    store->reset();
  }
  ~Sync() {
    Vesk::PersistentData::shutdown();
    Vesk::DriverPlatform::shutdown();
  }

  Vesk::Platform::SystemHost host{{VESK_DEMO_DATA_DIR, VESK_DEMO_DATA_DIR}};
  Vesk::Platform::ScopedHost installed{host};
};

void RunSync(benchmark::State& state) {
  Sync& sync = Sync::get();
  for (auto _ : state) {
    state.PauseTiming();
    sync.holdThreeLists();
    state.ResumeTiming();
    Vesk::PersistentData::getSingleton()->syncLuaTables();
  }
}

// Three runs: each may take the whole budget.
void configureSync(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
  b->ComputeStatistics("best", VeskBench::best)->ReportAggregatesOnly(true);
}

BENCHMARK(RunSync)->Name("sync_three_lists_of_3M_references")->Apply(configureSync);

}  // namespace
