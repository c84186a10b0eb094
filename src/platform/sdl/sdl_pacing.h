// --speed: the logic draws at most so many lines a second, so that a picture can be watched
// as it grows. Whether it does is machine::frameChangesPaced().
#pragma once

// 0: no pacing, every line as fast as it can be drawn.
void setLinesPerSecond(int linesPerSecond);
// Called for every change of the frame, on the logic's thread: sleeps until that change is due.
void paceFrameChange();
// Ctrl+Break: the rest is drawn at full speed, so that the logic reaches the break at once.
void stopPacing();
