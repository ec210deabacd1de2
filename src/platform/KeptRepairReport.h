#pragma once

#include "repair/Salvage.h"

#include <QString>

#include <optional>

/// What a repair at start did, kept in the setting "RepairReport" from just
/// before the repaired copy takes the damaged file's place until the user
/// has been shown it: a start killed after the copy went into place (or
/// while it said so) shows it at the next start.

/// Keeps `report`, the repair of the database at `path`.
void keepRepairReport(const QString &path, const engine::RepairReport &report);

/// The report kept for the database at `path`, when the file there now is
/// the repaired copy it is about; taken: the setting is cleared whatever it held.
std::optional<engine::RepairReport> takeKeptRepairReport(const QString &path);

/// Clears the setting, once its report has been shown.
void forgetRepairReport();
