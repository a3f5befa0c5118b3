/*
 * Every operation here is one external program run: the screenshot tool writes a PNG,
 * ImageMagick's convert measures a colour in it, and xdotool clicks. All of them go through
 * output_of, which turns a failed start or a nonzero exit into an error naming the program. No
 * state is kept between calls, so the PNG on disk is the only link between taking a picture and
 * measuring it.
 */
#include "tests/e2e/page/screen.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/process.hpp"

namespace tivar::e2e {
namespace {

Result<std::string> output_of(const std::string& program, const std::vector<std::string>& args) {
  auto run = platform::run_process({.program = program,
                                    .args = args,
                                    .stdin_mode = platform::Input::null_device,
                                    .stdout_mode = platform::Output::capture,
                                    .stderr_mode = platform::Output::capture,
                                    .wait = true});
  if (!run) return err(program + ": " + run.error());
  if (run->exit_code != 0) return err(program + " failed: " + run->err);
  return run->out;
}

}  // namespace

Status<> screenshot(const std::string& png) {
  auto out = output_of(TIVAR_SCREENSHOT, {png});
  if (!out) return err(out.error());
  return ok_status();
}

Result<double> colour_share(const std::string& png, const std::string& colour) {
  // Every other colour made transparent: the mean of the alpha mask is the share.
  auto out = output_of("convert", {png, "-alpha", "off", "+transparent", colour, "-alpha", "extract",
                                   "-format", "%[fx:mean]", "info:"});
  if (!out) return err(out.error());
  double share = 0;
  // The mean is normalised: if 30 of 120 pixels match, convert prints 0.25.
  if (std::sscanf(out->c_str(), "%lf", &share) != 1) return err("convert said: " + *out);
  return share;
}

Result<std::optional<Box>> colour_box(const std::string& png, const std::string& colour) {
  // Every other colour made black; the trim box of that picture is the colour's box.
  auto out = output_of("convert", {png, "-alpha", "off", "-fill", "black", "+opaque", colour,
                                   "-format", "%@", "info:"});
  if (!out) return err(out.error());
  Box box;
  // Text such as "40x30+100+200" gives the size before the offset, so the fields are filled in
  // that order.
  if (std::sscanf(out->c_str(), "%dx%d+%d+%d", &box.width, &box.height, &box.x, &box.y) != 4) {
    return err("convert said: " + *out);
  }
  // An absent colour is a successful result without a box, distinct from a failed convert.
  if (box.width <= 0 || box.height <= 0) return std::optional<Box>{};
  return std::optional<Box>{box};
}

Status<> click(int x, int y) {
  // --sync holds the click back until the pointer has moved.
  auto out = output_of("xdotool", {"mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"});
  if (!out) return err(out.error());
  return ok_status();
}

}  // namespace tivar::e2e
