/* floor-exec: a process that does nothing, the cost of exec and exit. */
int main(void) { return 0; }
