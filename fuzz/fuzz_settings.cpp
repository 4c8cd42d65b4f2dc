// Fuzz target of the settings loader and the start-up database check.
//
// Properties: a file that can be opened is read without a crash; what was read survives a
// save and a reload unchanged (apart from what the format cannot hold: CSV settings without
// a file name, flags of positions without an item name); the database check on the same
// bytes, for the folder the file names, ends.
#include <QString>

#include <cstddef>
#include <cstdint>

#include "core/settings.h"
#include "scratchfile.h"

namespace {

using norvik::fuzz::Check;

// What a save keeps of data.
norvik::Settings AsSaved(norvik::Settings data) {
  if (data.Csv.FileName.isEmpty()) {
    data.Csv = norvik::CsvSettings{};
  } else {
    data.Csv.ItemChecks.resize(data.Csv.ItemNames.size());
  }
  return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static norvik::fuzz::ScratchFile scratch("settings");
  static norvik::fuzz::ScratchFile savedFile("settings-saved");  // replaced by each save
  const QString& saved = savedFile.Path();
  scratch.Write(data, size);

  norvik::Settings read;
  const norvik::SettingsLoadResult loaded = norvik::ReadSettingsFile(scratch.Path(), read);
  Check(loaded.Opened, "the settings file could not be opened");
  Check(loaded.Complete || loaded.StoppedAtLine > 0, "an incomplete load without its line");

  const norvik::SettingsWriteResult written = norvik::WriteSettingsFile(saved, read);
  Check(written.Ok, "the settings could not be saved");
  norvik::Settings reread;
  const norvik::SettingsLoadResult again = norvik::ReadSettingsFile(saved, reread);
  Check(again.Complete, "a saved settings file does not load completely");
  Check(reread == AsSaved(read), "the settings changed in a save and reload");

  norvik::DatabaseBelongsTo(read.SearchFolder, scratch.Path());
  norvik::DatabaseBelongsTo(read.PlayerPath, scratch.Path());
  return 0;
}
