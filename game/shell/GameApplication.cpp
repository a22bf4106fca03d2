// Launch and lifecycle.
