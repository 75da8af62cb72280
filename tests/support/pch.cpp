// The translation unit that builds the tests' precompiled header; it holds nothing else.
