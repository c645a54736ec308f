// Intentionally empty until the engine lands.
