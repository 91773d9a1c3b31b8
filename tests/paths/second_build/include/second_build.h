/* Pairs a constant with the function whose result includes it. */
#define SECOND_BUILD 1
int second_build();
