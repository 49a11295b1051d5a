// Gives pictavo_pch a source to compile its precompiled header for.
