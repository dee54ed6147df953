// Filled in by the update manager.
