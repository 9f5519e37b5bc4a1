// Its presence in the process is what marks a Steam build of the game.
