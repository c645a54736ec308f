// The application entry arrives with the engine layer.
