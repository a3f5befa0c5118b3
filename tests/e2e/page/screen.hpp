// What the sandbox's display shows, read from screenshots with ImageMagick, and clicks on it
// with xdotool. Colours are written "#rrggbb".
#pragma once

#include <optional>
#include <string>

#include "platform/result.hpp"

namespace tivar::e2e {

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
};

// The whole display as a PNG file.
Status<> screenshot(const std::string& png);

// The share (0 to 1) of the picture's pixels that have exactly this colour.
Result<double> colour_share(const std::string& png, const std::string& colour);

// The smallest box around every pixel of this colour; nullopt when there is none.
Result<std::optional<Box>> colour_box(const std::string& png, const std::string& colour);

// A left click at the display point.
Status<> click(int x, int y);

}  // namespace tivar::e2e
