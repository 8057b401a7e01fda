// The demo bundle's table.serialize and table.unserialize (the text of a
// table the save store keeps, and the table read back from it) over lists of
// 100,000 and 1,000,000 entries, numbers (i / 7, 17 significant digits),
// strings ("item " .. i) or records ({i, "s" .. i, i % 2 == 0}). Each
// iteration writes or reads the whole list once; the figures are the time per
// entry, which stays the same from the short list to the long one when the
// time grows linearly with the text, and the text's length. Only the list measured and its text are alive, so the
// collector's work is that of the list alone. Each is the best of five runs.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "best_of.h"
#include "services/event_manager.h"
#include "services/lua_manager.h"

namespace {

using Vesk::LuaManager;

constexpr const char* kScript = R"(
local list, text
function makeList(kind, count)
  list, text = nil, nil
  collectgarbage()
  list = {}
  for i = 1, count do list[i] = kind == "numbers" and i / 7 or "item " .. i end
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

// Lists of records {i, "s" .. i, i % 2 == 0}: a small table an entry, each
// written and read as a nested table. The lists' cases keep their last list
// alive, so it is dropped first, and the records are dropped after.
constexpr const char* kRecordsScript = R"(
local records, recordsText
function makeRecords(count)
  records, recordsText = nil, nil
  collectgarbage()
  records = {}
  for i = 1, count do records[i] = {i, "s" .. i, i % 2 == 0} end
  recordsText = table.serialize(records)
  collectgarbage()
  return #recordsText
end
function serializeRecords() assert(table.serialize(records)) end
function unserializeRecords() assert(#assert(table.unserialize(recordsText)) == #records) end
)";

void Records(benchmark::State& state, const char* function) {
  Tables::get();
  LuaManager* lua = LuaManager::getSingleton();
  static const bool loaded = (lua->executeString(kRecordsScript, "bench records"), true);
  static_cast<void>(loaded);
  int32_t length = 0;
  lua->callFunction("makeList", "si>i", "numbers", 0, &length);
  const auto entries = static_cast<int32_t>(state.range(0));
  lua->callFunction("makeRecords", "i>i", entries, &length);
  for (auto _ : state) lua->callFunction(function, "");
  state.counters["per_entry"] =
      benchmark::Counter(entries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["text_MB"] = static_cast<double>(length) / 1e6;
  state.SetLabel("per_entry: time per record");
  int32_t dropped = 0;
  lua->callFunction("makeRecords", "i>i", 0, &dropped);
}

BENCHMARK_CAPTURE(Run, serialize_numbers, "serialize", "numbers")->Apply(configure);
BENCHMARK_CAPTURE(Run, unserialize_numbers, "unserialize", "numbers")->Apply(configure);
BENCHMARK_CAPTURE(Run, serialize_strings, "serialize", "strings")->Apply(configure);
BENCHMARK_CAPTURE(Run, unserialize_strings, "unserialize", "strings")->Apply(configure);
BENCHMARK_CAPTURE(Records, serialize_records, "serializeRecords")->Apply(configure);
BENCHMARK_CAPTURE(Records, unserialize_records, "unserializeRecords")->Apply(configure);

}  // namespace
