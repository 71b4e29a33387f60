// The ini parser and the settings rewrite: any text parses without a fault, and the text that
// rewrite_settings writes over it parses back with every rewritten key at the record's value and
// every other setting key as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/ini.h"
#include "app/settings.h"
#include "app/settings_file.h"

using namespace kelvarn::app;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  // The first three bytes choose which of the 21 keys are rewritten.
  uint32_t chosen = data[0] | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16;
  std::string_view text(reinterpret_cast<const char*>(data + 3), size - 3);
  std::vector<IniError> errors;
  IniDocument before = parse_ini(text, errors);
  Settings settings = init_settings();
  std::vector<std::string> keys;
  for (size_t i = 0; i < settings_table().size(); ++i)
    if (chosen >> i & 1) keys.push_back(settings_table()[i].key);
  std::string rewritten = rewrite_settings(settings, text, keys);
  errors.clear();
  IniDocument after = parse_ini(rewritten, errors);
  for (const SettingRow& row : settings_table()) {
    bool was_rewritten = chosen >> (&row - settings_table().data()) & 1;
    std::optional<std::string> now = ini_get(after, row.section, row.key);
    std::optional<std::string> expected =
        was_rewritten ? std::optional<std::string>(row.text(settings)) : ini_get(before, row.section, row.key);
    if (now != expected) std::abort();
  }
  return 0;
}
