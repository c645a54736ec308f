// Intentionally empty until the platform layers land.
