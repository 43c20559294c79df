/* Object slots of the sample project's engine build: the position of a name in its
   list is the slot number that the level files and the script use. */

enum object_types {
	LARA,
	PISTOLS_ANIM,
	UZI_ANIM,
	SHOTGUN_ANIM,
	LARA_SKIN,
	LARA_SKIN_JOINTS,
	SKELETON,
	GUIDE,
	BAT,
	SCORPION,
	CROCODILE,
	SMALL_SPIDER,
	BIG_BEETLE,
	WATER_DOOR1,
	WATER_DOOR2,
	PUSHABLE_OBJECT1,
	PUSHABLE_OBJECT2,
	KEY_ITEM1,
	KEY_ITEM2,
	PUZZLE_ITEM1,
	PUZZLE_ITEM2,
	PICKUP_ITEM1,
	ANIMATING1,
	ANIMATING2,
	CAMERA_TARGET,
	FLAME_EMITTER,
	SOUND_EMITTER,
	NUMBER_OBJECTS
};

enum static_types {
	PLANT0,
	PLANT1,
	FURNITURE0,
	FURNITURE1,
	ROCK0,
	ROCK1,
	ARCHITECTURE0,
	ARCHITECTURE1,
	DEBRIS0,
	DEBRIS1,
	NUMBER_STATIC_OBJECTS
};

enum sprite_types {
	SKY_GRAPHICS,
	DEFAULT_SPRITES,
	MISC_SPRITES
};
