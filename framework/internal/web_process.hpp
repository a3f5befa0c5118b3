// A web view shows its page again when its web process ends abnormally.
#pragma once

namespace tivar::fw {

struct WindowRec;

void connect_web_process_recovery(WindowRec& rec);

}  // namespace tivar::fw
