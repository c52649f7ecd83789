// Compiles the window tests' precompiled header; nothing of its own.
