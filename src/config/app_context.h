// The compiled-in application context: configuration, permissions, embedded resources
// and package description. Built once at start-up, read-only afterwards.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/window_declaration.h"
#include "url/url.h"

namespace tavelmir::config {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers
  std::vector<std::string> build;        // dot-separated identifiers
  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

struct PackageDescription {
  std::string name;
  SemanticVersion version;
  std::string maker;
  std::string description;
  std::string package_name;
};

struct SecuritySettings {
  std::optional<std::string> content_security_policy;      // none
  std::optional<std::string> dev_content_security_policy;  // none
  bool freeze_prototype = false;
  bool asset_protocol_enabled = false;  // local-file protocol for pages
  std::vector<std::string> capabilities;
  std::map<std::string, std::string> extra_headers;
};

struct ShellConfig {
  std::string display_name;
  std::string version;
  std::string identifier;
  std::vector<WindowDeclaration> windows;
  url::Url frontend_dist;  // release front-end location
  url::Url dev_url;        // development front-end location
  SecuritySettings security;
  std::vector<std::string> icon_sources;
  // Facility name -> that facility's settings.
  std::map<std::string, nlohmann::json, std::less<>> facility_settings;
};

// Commands allowed or denied, per window and page origin. This shell grants nothing.
struct PermissionSet {
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
  friend bool operator==(const PermissionSet&, const PermissionSet&) = default;
};

struct AssetTable {
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> assets;
  std::vector<std::string> global_hashes;
  std::map<std::string, std::vector<std::string>, std::less<>> page_hashes;
  bool empty() const { return assets.empty() && global_hashes.empty() && page_hashes.empty(); }
};

// Raw RGBA pixels, rows top to bottom, 4 bytes per pixel; refers to constant data.
struct RgbaImage {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

enum class BridgeArrangement : std::uint8_t { Direct, Isolated };

struct AppContext {
  ShellConfig config;
  AssetTable asset_table;
  RgbaImage default_window_icon;
  PackageDescription package;
  BridgeArrangement bridge = BridgeArrangement::Direct;
  PermissionSet permissions;
  std::vector<std::string> page_scripts;  // none: no facility injects a script
  // Test builds: a PEM certificate the web view trusts for the service host (the local test
  // service's); empty in a release build, which trusts nothing extra.
  std::string trusted_test_certificate;
  // Test builds: the web view offers the engine's stand-in cameras and microphones, so that
  // pages can capture on a machine without devices; false in a release build.
  bool mock_capture_devices = false;
  // Never present in this shell.
  std::optional<RgbaImage> tray_icon;
  // The hosted service is the origin of the front end (config.frontend_dist), its one source
  // for every layer; this is the host of the sign-in provider its pages send the user to,
  // the one other site the main window shows.
  std::string sign_in_host;
};

}  // namespace tavelmir::config
