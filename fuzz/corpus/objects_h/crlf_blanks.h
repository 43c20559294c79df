// objects
enum  object_types  {
    LARA = 0 ,
    PISTOLS_ANIM ,

    UZI_ANIM , // after the pistols
    BADDY_1 /* the first */ ,
    BADDY_2 ,
    NUMBER_OBJECTS 
  }  ;
