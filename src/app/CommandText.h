#pragma once

#include "places/PlaceTypes.h"

#include <QString>
#include <cstdio>
#include <optional>

/// What the commands that need no display (find, check, check-list) share.
namespace command {

/// `text` in UTF-8 on `to`.
void print(std::FILE *to, const QString &text);

/// Reads --language's `value` (en or th, any letter case) into `language`;
/// what was wrong, else empty.
QString readLanguage(const QString &value, std::optional<places::Table> &language);

} // namespace command
