#pragma once

namespace engine {
/// The password of the shipped database when no setting names another one.
/// UTF-8. Never log or show it.
inline const char *const kDefaultPasswordUtf8 = "กขคงจฉชซฌญฎฏฐฑฒณดต";
} // namespace engine
