// The game: its state, the title screen, the flight, the projection of the
// asteroids, the cockpit, and the start-up sequence and main loop.
//
// All state is in these globals. They start at 0 and only the game's
// functions change them.
#pragma once

#include <cstdint>

constexpr int kAsteroids = 15;

extern int32_t gameState;       // 0 title, 1 flying, 2 game over
extern int32_t level;           // level number from 0: sets speed, steering step, level gauge
extern int32_t energy;          // 10 at a level's start, 1 less per crash; below 1 ends the game
extern int32_t tick;            // tempo calls since secondx last stepped, 0 to 30
extern int32_t secondx;         // the game clock, in steps of 31 frames
extern int32_t frames;          // frame divider shared by title and flight: full redraw every third
extern int32_t mover;           // 1 when an asteroid reached the ship since the last cockpit frame
extern int32_t startLev;        // 1 once the title is set up; 0 sets it up afresh
extern int32_t ry;              // title rocket's top row, pixels
extern int32_t rdy;             // title rocket's step per redraw, +1 or -1
extern float meX, meY, meZ;     // ship position, world units (whole numbers; meZ stays 0)
extern float screenX, screenY;  // last projection: offset from the screen centre, pixels
extern float myspeed;           // depth units every asteroid comes nearer per flight frame
extern int32_t asteroidsX[kAsteroids];  // flight: world X; title: star's screen x
extern int32_t asteroidsY[kAsteroids];  // flight: world Y; title: star's screen y
extern int32_t asteroidsZ[kAsteroids];  // flight: depth; title: star's leftward speed

// Clock and random numbers.
void tempo();
int random(int a, int b);  // a + rand() mod (b - a): a to b - 1
int random(int n);         // random(0, n)

// Title screen.
void startLevel();
void drawLevel();
void clicka();

// Flight.
void initLevel();
void run();
void respawn(int i, int x, int y, int z, int d, int e);
void beepCrash();
void win();
void drawGameOver();

// Projection and asteroids.
void get2dFrom3d(float x, float y, float z);
void renderAsteroids();

// Cockpit.
void drawCockpit(int shake);

// Start-up and main loop.
void setup();
void loop();
