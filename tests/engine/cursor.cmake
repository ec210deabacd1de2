# Cursor tests: queries, criteria, cursor moves, editing, data control.
