#include "workbench/settings.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvex {
namespace {

std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// Decimal, or hexadecimal with $ or 0x, with an optional sign; nothing else.
std::optional<std::int64_t> parseInteger(const std::string& text) {
  std::string s = trim(text);
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.erase(0, 1);
  }
  int base = 10;
  if (!s.empty() && s[0] == '$') {
    base = 16;
    s.erase(0, 1);
  } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.erase(0, 2);
  }
  if (s.empty() || s.size() > 16) return std::nullopt;
  std::int64_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    v = v * base + d;
  }
  v = negative ? -v : v;
  if (v < INT32_MIN || v > UINT32_MAX) return std::nullopt;
  return v;
}

struct Ini {
  std::vector<std::string> lines;

  static Ini read(const std::filesystem::path& file) {
    Ini ini;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      ini.lines.push_back(line);
    }
    return ini;
  }

  // Line of the key in the section, or -1; the section's last line in *end (or -1).
  int find(const std::string& section, const std::string& key, int* end = nullptr) const {
    bool inside = false;
    int last = -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string t = trim(lines[i]);
      if (!t.empty() && t.front() == '[') {
        const auto close = t.find(']');
        inside = close != std::string::npos && lower(trim(t.substr(1, close - 1))) == lower(section);
        if (inside) last = static_cast<int>(i);
        continue;
      }
      if (!inside) continue;
      if (!t.empty()) last = static_cast<int>(i);
      const auto eq = t.find('=');
      if (eq != std::string::npos && lower(trim(t.substr(0, eq))) == lower(key)) {
        return static_cast<int>(i);
      }
    }
    if (end) *end = last;
    return -1;
  }

  std::optional<std::int64_t> integer(const std::string& section, const std::string& key) const {
    const int i = find(section, key);
    if (i < 0) return std::nullopt;
    const std::string& l = lines[static_cast<std::size_t>(i)];
    return parseInteger(l.substr(l.find('=') + 1));
  }

  void set(const std::string& section, const std::string& key, std::int64_t value) {
    const std::string line = key + "=" + std::to_string(value);
    int end = -1;
    const int i = find(section, key, &end);
    if (i >= 0) {
      lines[static_cast<std::size_t>(i)] = line;
    } else if (end >= 0) {
      lines.insert(lines.begin() + end + 1, line);
    } else {
      if (!lines.empty() && !trim(lines.back()).empty()) lines.emplace_back();
      lines.push_back("[" + section + "]");
      lines.push_back(line);
    }
  }
};

}  // namespace

void Settings::InitCfg(const std::filesystem::path& file) {
  const Ini ini = Ini::read(file);
  const auto integer = [&](const char* section, const char* key, std::int32_t def) {
    const auto v = ini.integer(section, key);
    return v ? static_cast<std::int32_t>(*v) : def;
  };
  const auto boolean = [&](const char* section, const char* key, bool def) {
    const auto v = ini.integer(section, key);
    return v ? *v != 0 : def;
  };
  Desktop = integer("Colors", "Desktop", 16777215);
  Grid = integer("Colors", "Grid", 0);
  Full = boolean("Selection", "Full", false);
  CreationSelection = boolean("Creation", "Selection", false);
  DrawConn = boolean("Selection", "Draw_conn", false);
  SelConn = boolean("Selection", "Sel_conn", true);
  LockBases = boolean("Main", "LockBases", true);
}

void Settings::SaveCfg(const std::filesystem::path& file) const {
  Ini ini = Ini::read(file);
  ini.set("Colors", "Desktop", Desktop);
  ini.set("Colors", "Grid", Grid);
  ini.set("Selection", "Full", Full ? 1 : 0);
  ini.set("Creation", "Selection", CreationSelection ? 1 : 0);
  ini.set("Selection", "Draw_conn", DrawConn ? 1 : 0);
  ini.set("Selection", "Sel_conn", SelConn ? 1 : 0);
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  const auto temp = std::filesystem::path(file.string() + ".tmp");
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    for (const auto& l : ini.lines) out << l << "\r\n";
    out.flush();
    if (!out) {
      std::filesystem::remove(temp, ec);
      throw std::runtime_error("Не удалось записать файл настроек «" + file.string() + "»");
    }
  }
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    throw std::runtime_error("Не удалось записать файл настроек «" + file.string() + "»: " + ec.message());
  }
}

}  // namespace korvex
