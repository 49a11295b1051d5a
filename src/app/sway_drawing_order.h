#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace pictavo::testsupport {

// The names of the windows in sway's tree in the order it draws them, the last on top: a workspace's tiled
// windows, then its floating ones as they are stacked.
inline void drawingOrder(const nlohmann::json& node, std::vector<std::string>& names) {
  if (node.value("type", std::string()) == "floating_con" || node.value("type", std::string()) == "con")
    if (node.value("name", nlohmann::json()).is_string()) names.push_back(node["name"].get<std::string>());
  for (const char* children : {"nodes", "floating_nodes"}) {
    if (!node.contains(children)) continue;
    for (const nlohmann::json& child : node[children]) drawingOrder(child, names);
  }
}

}  // namespace pictavo::testsupport
