#pragma once

#include <QString>

/// The folder for the desktop's run-time files ($XDG_RUNTIME_DIR), which a
/// session normally provides. A start without one (su, a service, a bare X
/// server) gets the folder the toolkit would fall back on, made here as the
/// base directory rules ask (owned by this account, mode 0700, not a link),
/// so the toolkit has nothing to warn about. A name taken by anything else
/// is left alone: the toolkit then says so itself. Returns the folder set,
/// or an empty string when the environment already named one or none could
/// be made.
QString provideRuntimeFolder();
