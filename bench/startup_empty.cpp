// An empty shared library: the start-up benchmark's yardstick for what dlopen alone costs.
