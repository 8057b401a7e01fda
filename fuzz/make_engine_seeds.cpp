// Writes the seed corpora of the engine's binary formats that the bundle has
// no file of: engine_fuzz_seeds DIR makes DIR/spline_file (grid maps from the
// spline writer) and DIR/save_file (a store holding entries of every kind).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "services/persistent_data.h"
#include "services/save_buffer.h"
#include "spline_writer.h"

namespace {

// A folder that can't be made throws from create_directories; a file that can't be opened leaves
// the stream failed, and the result is then false.
bool write(const std::filesystem::path& folder, const std::string& name, const std::string& bytes) {
  std::filesystem::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

// Fills the process-wide store under two scene names, switching with setScene before each group of
// values, then serialises it through a SaveBuffer.
std::string saveFile() {
  Vesk::PersistentData::initialise();
  Vesk::PersistentData& store = *Vesk::PersistentData::getSingleton();
  store.setScene("engine");
  store.set("theScene", std::string("meadow"), true);
  store.setTableExpression("musicCues", "{\"Mushroom\",nil}", true);
  store.set("musicVolume", 0.75f, true);
  store.setScene("meadow");
  store.set("visits", 3.0f, true);
  store.set("lantern", true, true);
  store.set("name", std::string("Wren"), true);
  store.setTable("bag", "{[1]=\"rope\",[2]={[\"lit\"]=false}}", true);
  Vesk::SaveBuffer buffer;
  buffer.beginWrite();
  buffer.writeFrom(store);
  const std::vector<uint8_t>& bytes = buffer.endWrite();
  // Copied by iterator range into a string of its own, because the buffer ends with this function;
  // zero bytes survive, as no C string is involved.
  return {bytes.begin(), bytes.end()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  bool ok = write(dir / "save_file", "progress.bin", saveFile());
  // Gives grid2x1.spl and grid3x3.spl.
  for (const auto& [columns, rows] : {std::pair{2, 1}, std::pair{3, 3}}) {
    std::string bytes;
    std::string error;
    // The call stands left of "&& ok" so that it still runs after an earlier failure, while one
    // failure keeps ok false to the end.
    ok = Vesk::Tools::writeSplineFile(Vesk::Tools::makeGridMap(columns, rows, 40, 7), bytes, error) && ok;
    ok = write(dir / "spline_file", "grid" + std::to_string(columns) + "x" + std::to_string(rows) + ".spl", bytes) && ok;
  }
  if (!ok) {
    std::fprintf(stderr, "Error: could not write the seeds under %s\n", argv[1]);
    return 1;
  }
  return 0;
}
