#pragma once

/// What the program does first, to keep the secrets in its memory (a
/// database password, a server's password) from other accounts and from
/// the disk.
namespace processguard {

/// No core file is ever written (RLIMIT_CORE 0), and the process is not
/// dumpable: no other process without the system's own right to trace
/// (CAP_SYS_PTRACE) may attach to it, read its memory or make a core of it,
/// and its /proc entries belong to root.
void keepMemoryPrivate();

/// Overwrites, in the program's own arguments, the password that a server's
/// address ("postgresql://user:password@host/db", or a "password"
/// parameter) carries, so that ps and /proc/<pid>/cmdline, which every
/// account may read, show the address without it. Returns how many
/// arguments were changed.
int hidePasswordsInArguments(int argc, char **argv);

} // namespace processguard
