#pragma once

#include "places/PlaceTypes.h"

#include <QString>
#include <cstdio>
#include <optional>

/// What the commands that need no display (find, check, check-list) share.
namespace command {

/// The exit statuses the commands share.
constexpr int kUsage = 2;      ///< a usage or file error
constexpr int kNoDatabase = 3; ///< the database cannot be read

/// `text` in UTF-8 on `to`.
void print(std::FILE *to, const QString &text);

/// Says on `err` what is wrong with how `velmora <name>` was called, and
/// where its help is; returns kUsage.
int usageError(std::FILE *err, const QString &name, const QString &message);

/// Reads --language's `value` (en or th, any letter case) into `language`;
/// what was wrong, else empty.
QString readLanguage(const QString &value, std::optional<places::Table> &language);

} // namespace command
