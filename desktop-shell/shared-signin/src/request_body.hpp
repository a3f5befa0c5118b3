// The body that both HTTP backends send with a JSON request.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tivar::signin {

// The JSON as compact text; nothing when a text in it is not UTF-8 and so cannot be sent.
std::optional<std::string> request_body(const nlohmann::json& body);

}  // namespace tivar::signin
