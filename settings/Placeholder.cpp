// Removed once the settings code lands.
