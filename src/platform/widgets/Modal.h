#pragma once

#include <functional>

class QDialog;

// Shows a dialog modally and returns its result. Tests replace the way it is shown
// with a hook that drives the dialog and closes it.
int executaModal(QDialog& dialogo);

using GanchoModal = std::function<int(QDialog&)>;
// Installs a hook (empty restores the real exec); returns the previous hook.
GanchoModal instalaGanchoModal(GanchoModal gancho);
