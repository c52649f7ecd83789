old program
