# Storage tests: opening, errors, repair, locks, label table.
