#pragma once

namespace zl {

class TWTallvaneForm;

// "動作環境の設定": the system settings dialog over the user's settings. OK
// stores them at once (the next start reads them) and the window takes the
// font and the recent-file entries.
void ActionSetEnvExecute(TWTallvaneForm& form);

} // namespace zl
