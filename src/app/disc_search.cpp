/*
 * Finds the disc image by two rules. find_disc_image goes from named paths to likely places and
 * records each place it looks at, which no_disc_text later lists for the user. A named path ends
 * that search even when it is not a file, so a mistyped option never falls back to another image.
 * command_disc_path always returns some path and leaves failure to whoever opens it.
 */
#include "app/disc_search.h"

#include <algorithm>
#include <cctype>

namespace kelvarn::app {
namespace fs = std::filesystem;
namespace {

bool names_file(const fs::path& p) {
  // The error_code overload makes a path that cannot be examined count as no file instead of
  // throwing.
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

bool names_anything(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

// Relative on purpose of use: command_disc_path tests it as it stands, against the process's
// current folder, and the other lookups join it to a folder.
const fs::path kDevName = fs::path("local") / kDiscTitleName;

// The folder's .chd files, in a stable order; none when it cannot be listed.
std::vector<fs::path> chd_files_in(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  // An error while stepping ends the loop, and the files found up to then are still returned.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (has_chd_extension(it->path()) && names_file(it->path())) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The folder, then each of its ancestors up to but not including the root.
std::vector<fs::path> folder_and_ancestors(const fs::path& folder) {
  std::vector<fs::path> out = {folder};
  // For /a/b/c the result is /a/b/c, /a/b, /a. The root test is also what ends the loop, because
  // the root is its own parent; a relative folder ends on the empty path.
  for (fs::path p = folder.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path()) out.push_back(p);
  return out;
}

}  // namespace

bool has_chd_extension(const fs::path& path) {
  std::string ext = path.extension().string();
  // Taking unsigned char matters: tolower is undefined for the negative values a plain char can
  // hold.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext == ".chd";
}

DiscSearch check_named_disc(const fs::path& path, const std::string& source) {
  DiscSearch s;
  s.path = path;
  s.source = source;
  s.looked_at = {path};
  s.found = names_file(path);
  if (!s.found) s.message = source + " names " + path.string() + ", which is not a file";
  return s;
}

DiscSearch find_disc_image(const DiscSearchInputs& in) {
  if (!in.disc_option.empty()) return check_named_disc(in.disc_option, "--disc");
  if (!in.environment.empty()) return check_named_disc(in.environment, "KELVARN_DISC");
  if (!in.settings_disc.empty()) {
    fs::path p = in.settings_disc;
    // A relative path counts from the settings file's folder, not the current one: ../discs/a.chd
    // with settings in /home/u/cfg gives /home/u/discs/a.chd.
    if (!p.is_absolute()) p = in.settings_folder / p;
    return check_named_disc(p.lexically_normal(), "settings");
  }
  DiscSearch s;
  auto choose = [&](const fs::path& p, const char* source) {
    s.found = true;
    s.path = p;
    s.source = source;
    return s;
  };
  const fs::path beside = in.exe_folder / kDiscTitleName;
  s.looked_at.push_back(beside);
  if (names_file(beside)) return choose(beside, "beside the exe");
  const std::vector<fs::path> listed = chd_files_in(in.exe_folder);
  s.looked_at.push_back(in.exe_folder / "*.chd");
  // A lone .chd file is accepted whatever its name.
  if (listed.size() == 1) return choose(listed[0], "beside the exe");
  // Several images, none with the title name, end the search here with a message; the dev tree is
  // not tried.
  if (listed.size() > 1) {
    s.message = std::to_string(listed.size()) + " .chd files beside kelvarn and none named " + kDiscTitleName +
                "; set disc= to the one to play";
    return s;
  }
  std::vector<fs::path> candidates = {in.current_folder / kDevName};
  for (const fs::path& folder : folder_and_ancestors(in.exe_folder)) candidates.push_back(folder / kDevName);
  for (const fs::path& candidate : candidates) {
    // The current folder is often the executable's folder or one of its ancestors, which would
    // otherwise be listed twice.
    if (std::find(s.looked_at.begin(), s.looked_at.end(), candidate) != s.looked_at.end()) continue;
    s.looked_at.push_back(candidate);
    if (names_file(candidate)) return choose(candidate, "dev tree");
  }
  return s;
}

std::string no_disc_text(const DiscSearch& search, const fs::path& settings_path) {
  std::string text = "No disc image found";
  text += search.message.empty() ? "." : ": " + search.message + ".";
  text +=
      "\nKelvarn needs your own Quav Murvo Championship (USA) disc image as a .chd file. Either put it beside "
      "kelvarn, or set its full path in ";
  text += settings_path.string();
  text += " (section [game], disc = /path/to/image.chd).\nLooked at:";
  for (const fs::path& p : search.looked_at) text += "\n  " + p.string();
  return text + "\n";
}

std::string command_disc_path(const std::string& disc_option, const std::string& environment,
                              const fs::path& exe_folder) {
  // An explicit path is returned unchecked, even if nothing is there.
  if (!disc_option.empty()) return disc_option;
  if (!environment.empty()) return environment;
  if (names_anything(kDevName)) return kDevName.string();
  for (const fs::path& folder : folder_and_ancestors(exe_folder)) {
    if (names_anything(folder / kDevName)) return (folder / kDevName).string();
  }
  return kDevName.string();
}

}  // namespace kelvarn::app
