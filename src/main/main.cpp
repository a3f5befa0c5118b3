#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/app.hpp"
#include "manifest/assets.hpp"
#include "manifest/manifest_thread.hpp"
#include "src/main/invoke_handler.hpp"
#include "src/main/setup.hpp"
#include "src/main/start_url.hpp"
#include "src/main/startup.hpp"
#include "src/signin/switches.hpp"

int main(int argc, char** argv) {
  using namespace tivar;
  using namespace tivar::shell;
  std::vector<std::string> args(argv, argv + argc);

  switch (scan_switches(args)) {
    case StartMode::signin_state: run_signin_switch(SigninSwitch::state);
    case StartMode::signout: run_signin_switch(SigninSwitch::signout);
    case StartMode::windowed:
      break;
  }

  apply_environment_defaults();
  // Only the command line's second element can become the start address.
  std::string start_url = choose_start_url(args);
  std::string display_name = app_display_name();

  fw::AppBuilder builder = fw::app_builder();
  builder.invoke_handler = invoke_handler;
  builder.reads_json_text = reads_json_text;
  builder.setup = [setup_args = SetupArgs{std::move(display_name), std::move(start_url)}](fw::App app) mutable {
    return setup(std::move(app), std::move(setup_args));
  };

  manifest::AssetTable assets = manifest::embedded_assets();
  manifest::AppManifest app_manifest = manifest::build_manifest_on_big_stack(assets);

  auto app = fw::build_app(std::move(builder), std::move(app_manifest));
  if (!app) {
    std::fprintf(stderr, "error while running tivar desktop shell: %s\n", app.error().c_str());
    std::abort();
  }
  fw::run_app(*app);
}
