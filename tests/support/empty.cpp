// Keeps the support library non-empty while tests/support holds no other sources.
